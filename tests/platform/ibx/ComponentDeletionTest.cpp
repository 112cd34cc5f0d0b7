// The three components deleted one by one, in each of the six orders, while the connection,
// a transaction and a statement are open: every survivor forgets the deleted one, so that it
// fails as not wired up instead of reaching into freed memory, and the open work is rolled
// back whichever goes first.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/IbxConnection.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

enum class Component { Database, Transaction, Query };
using Order = std::array<Component, 3>;

void PrintTo(const Order& order, std::ostream* out) {
    for (const Component each : order)
        *out << (each == Component::Database ? 'D' : each == Component::Transaction ? 'T' : 'Q');
}

std::vector<Order> EveryOrder() {
    Order order{Component::Database, Component::Transaction, Component::Query};
    std::vector<Order> orders;
    do
        orders.push_back(order);
    while (std::next_permutation(order.begin(), order.end()));
    return orders;
}

class ComponentDeletion : public ::testing::TestWithParam<Order> {
protected:
    ComponentDeletion() {
        database->DefaultTransaction = transaction.get();
        transaction->DefaultDatabase = database.get();
        query->Database = database.get();
        query->Transaction = transaction.get();
    }

    void OpenWithWorkUnderWay() {
        database->DatabaseName = items.Name();
        database->Params.Add(QStringLiteral("user_name=SYSDBA"));
        database->SetConnected(true);
        query->SQL.Add(QStringLiteral("delete from items"));
        query->ExecSQL();
        query->SQL.Clear();
        query->SQL.Add(QStringLiteral("select count(*) as n from items"));
        query->Open();
    }

    void Delete(Component component) {
        switch (component) {
        case Component::Database:
            database.reset();
            break;
        case Component::Transaction:
            transaction.reset();
            break;
        case Component::Query:
            query.reset();
            break;
        }
    }

    // What is left of the three after some of them went.
    void ExpectSurvivorsForgetTheDeleted() {
        if (!database && transaction) {
            EXPECT_EQ(transaction->DefaultDatabase, nullptr);
            EXPECT_FALSE(transaction->InTransaction());
            EXPECT_THROW(transaction->StartTransaction(), EIBError);
        }
        if (!database && query) {
            EXPECT_EQ(query->Database, nullptr);
            EXPECT_FALSE(query->Active());
            EXPECT_THROW(query->ExecSQL(), EIBError);
        }
        if (!transaction && database) {
            EXPECT_EQ(database->DefaultTransaction, nullptr);
        }
        if (!transaction && query) {
            EXPECT_EQ(query->Transaction, nullptr);
            EXPECT_THROW(query->ExecSQL(), EIBError);
        }
    }

    ItemsDatabase items;
    std::unique_ptr<TIBDatabase> database = std::make_unique<TIBDatabase>(nullptr);
    std::unique_ptr<TIBTransaction> transaction = std::make_unique<TIBTransaction>(nullptr);
    std::unique_ptr<TIBQuery> query = std::make_unique<TIBQuery>(nullptr);
};

TEST_P(ComponentDeletion, LeavesNoSurvivorPointingAtTheDeletedAndRollsBack) {
    OpenWithWorkUnderWay();
    for (const Component each : GetParam()) {
        Delete(each);
        ExpectSurvivorsForgetTheDeleted();
    }
    // The embedded engine of isql opens the file only when this process holds it no more.
    EXPECT_EQ(items.ItemCountByIsql(), ItemsDatabase::ItemCount);
}

INSTANTIATE_TEST_SUITE_P(Orders, ComponentDeletion, ::testing::ValuesIn(EveryOrder()));

} // namespace
