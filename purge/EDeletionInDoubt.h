#pragma once

#include "platform/core/Exception.h"
#include "purge/RunCancellation.h"

// A deletion whose commit the connection lost on the way, or that a stop gave up after the
// server had not answered it for RunCancellation::CommitBound: the server may have committed it
// or may roll it back, and the program cannot tell which. The message says so first, then what
// to do at the window, then the failure's own text; the command line, where the advice differs,
// builds its own from the parts.
class EDeletionInDoubt : public Exception {
public:
    EDeletionInDoubt(const QString& failure, bool givenUp)
        : Exception(Heading(givenUp) +
                    QStringLiteral("\nИзмените дату, чтобы счётчики показали, "
                                   "что осталось, и повторите удаление, если "
                                   "записи на месте.\n\n") +
                    failure),
          Failure(failure), GivenUp(givenUp) {}

    // What happened, in one sentence.
    static QString Heading(bool givenUp) {
        return givenUp ? QStringLiteral("Неизвестно, удалены ли записи: сервер не ответил за %1 "
                                        "секунд, пока удаление сохранялось, и связь с ним "
                                        "прервана.")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(
                                      RunCancellation::CommitBound)
                                      .count())
                       : QStringLiteral("Неизвестно, удалены ли записи: связь с базой данных "
                                        "прервалась, пока удаление сохранялось.");
    }

    QString Failure;
    bool GivenUp;
};
