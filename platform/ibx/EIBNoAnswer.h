#pragma once

#include "platform/ibx/EIBError.h"

#include <chrono>

// A server that took the connection and gave no answer to its opening within `bound`.
class EIBNoAnswer : public EIBError {
public:
    explicit EIBNoAnswer(std::chrono::seconds bound)
        : EIBError(
              QStringLiteral("Сервер базы данных не ответил за %1 секунд").arg(bound.count())) {}
};
