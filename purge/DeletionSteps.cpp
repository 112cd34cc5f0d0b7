#include "purge/DeletionSteps.h"

#include <array>

namespace {
// One for each table the deletes remove rows from, in the order of PurgedTable.
const std::array<QString, 3> DeleteSteps{QStringLiteral("Удаление сумм платежей РПО…"),
                                         QStringLiteral("Удаление РПО…"),
                                         QStringLiteral("Удаление переводов…")};
const QString DeletedText = QStringLiteral("Удалено %1 из %2");

const QString& StepOf(PurgedTable table) {
    return DeleteSteps.at(static_cast<std::size_t>(table));
}
} // namespace

void DeletionSteps::Begin(const PurgeStatement& statement) {
    progress.SetStep(StepOf(statement.Tables.back()));
}

void DeletionSteps::Read(const DeletedRows& deleted) {
    progress.SetProgress(deleted.Items + deleted.Transfers, expected, DeletedText);
}
