#pragma once

#include <QString>
#include <QtGlobal>

// How long work has run and how long it has left, as the person waiting reads it.

// "Прошло M:SS".
QString ElapsedText(qint64 milliseconds);
// ", осталось ~M:SS", the seconds rounded up: it follows the line of how far the work is.
QString RemainingText(qint64 milliseconds);
