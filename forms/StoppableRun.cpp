#include "forms/StoppableRun.h"

#include "platform/core/Exception.h"
#include "purge/ConnectDatabase.h"

#include <QScopeGuard>

bool RunStoppable(QWidget* owner, TIBDatabase& database, const QString& refusal,
                  const TStoppableWork& work) {
    RunCancellation cancellation;
    TBackgroundRun run(owner);
    run.OnCancel = [&cancellation] { return cancellation.Request(); };
    run.CancelRefusedText = refusal;
    try {
        run.Execute([&](TBackgroundRun& progress) {
            cancellation.Attach(database);
            const auto leave = qScopeGuard([&cancellation] { cancellation.Detach(); });
            NamingTheDatabase(database, [&] { work(cancellation, progress); });
        });
    } catch (const Exception&) {
        if (cancellation.Requested() && !cancellation.Committed())
            return false;
        throw;
    }
    return !cancellation.Requested() || cancellation.Committed();
}
