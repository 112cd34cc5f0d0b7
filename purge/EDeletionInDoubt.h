#pragma once

#include "platform/core/Exception.h"

// A deletion whose commit the connection lost on the way: the server may have committed it or
// may roll it back, and the program cannot tell which. The message says so first, then the
// failure's own text.
class EDeletionInDoubt : public Exception {
public:
    explicit EDeletionInDoubt(const QString& failure)
        : Exception(QStringLiteral("Неизвестно, удалены ли записи: связь с базой данных "
                                   "прервалась, пока удаление сохранялось.\nИзмените дату, чтобы "
                                   "счётчики показали, что осталось, и повторите удаление, если "
                                   "записи на месте.\n\n") +
                    failure) {}
};
