#pragma once

#include "platform/forms/TBackgroundRun.h"
#include "platform/ibx/TIBDatabase.h"
#include "purge/RunCancellation.h"

#include <QString>
#include <functional>

class QWidget;

using TStoppableWork = std::function<void(RunCancellation& cancellation, TBackgroundRun& run)>;

// Runs `work` on `database` off the user-interface thread, in a progress dialog of `owner`'s,
// the user free to stop it; the stop reaches the connection from its opening on. False when it
// was stopped before its commit ended, whatever it threw then; what it threw otherwise comes
// out. `refusal` is shown when a stop comes while the commit runs. Throws
// TBackgroundRun::Refused while another run is in progress.
bool RunStoppable(QWidget* owner, TIBDatabase& database, const QString& refusal,
                  const TStoppableWork& work);
