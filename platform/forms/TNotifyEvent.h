#pragma once

#include <QObject>
#include <functional>

using TObject = QObject;

// A handler of a control's event, given the object that raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;
