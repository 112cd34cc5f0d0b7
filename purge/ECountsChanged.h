#pragma once

#include "platform/core/Exception.h"
#include "purge/RangeCounts.h"

// The deletion's own snapshot holds more rows of the range than the question named: others
// wrote meanwhile. Nothing was deleted; the question is to be asked again with these counts.
class ECountsChanged : public Exception {
public:
    explicit ECountsChanged(RangeCounts counts)
        : Exception(QStringLiteral("Записи изменились, пока задавался вопрос: ничего не удалено.")),
          Counts(counts) {}

    RangeCounts Counts;
};
