/*
 * Builds a trigger that spins on a sequence, then ends the spin by stepping that sequence over a
 * fresh connection. The step comes from the test's call or, once the bound runs out, from the
 * waiting thread, which the destructor joins.
 */
#include "tests/platform/ibx/DeletionGate.h"

#include "tests/platform/ibx/IbxConnection.h"

#include <chrono>
#include <utility>

DeletionGate::DeletionGate(const QString& databaseName, const QString& table, qint64 id,
                           const QString& user, const QString& password)
    : databaseName(databaseName), user(user), password(password),
      sequence(QStringLiteral("TEST_GATE_%1_%2").arg(table).arg(id)) {
    IbxConnection connection;
    connection.Open(databaseName, user, password);
    connection.Execute(QStringLiteral("create sequence ") + sequence);
    connection.Transaction.Commit();
    // A gen_id step of 0 reads the sequence without moving it, so the loop itself never opens the
    // gate.
    connection.Execute(QStringLiteral("create trigger %1 for %2 before delete as declare SPINS "
                                      "integer = 0; begin if (old.ID = %3) then while "
                                      "(gen_id(%1, 0) = 0) do SPINS = SPINS + 1; end")
                           .arg(sequence, table)
                           .arg(id));
    connection.Transaction.Commit();
    opener = std::thread([this, open = opened.get_future()] {
        if (open.wait_for(std::chrono::seconds(BoundSeconds)) == std::future_status::timeout) {
            openedByItself = true;
            Move();
        }
    });
}

DeletionGate::~DeletionGate() {
    // Wakes the thread first; otherwise the join could last until the bound.
    Open();
    opener.join();
}

void DeletionGate::Open() {
    if (std::exchange(open, true))
        return;
    // After a timeout this steps a second time, harmlessly, as the trigger tests only for 0.
    Move();
    opened.set_value();
}

void DeletionGate::Move() const {
    IbxConnection connection;
    connection.Open(databaseName, user, password);
    connection.Integer(QStringLiteral("select gen_id(%1, 1) as n from RDB$DATABASE").arg(sequence));
}
