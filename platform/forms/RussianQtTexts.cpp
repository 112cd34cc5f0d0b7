/*
 * Looks up a fixed table of dialog texts by exact context and source text, ampersands included,
 * and leaves any other text to the next translator Qt asks.
 */
#include "platform/forms/RussianQtTexts.h"

#include <array>

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* russian;
};

// As Qt's own Russian translation has them. "OK" reads the same in both languages.
constexpr std::array Texts{
    Text{"QPlatformTheme", "&Yes", "&Да"},
    Text{"QPlatformTheme", "&No", "&Нет"},
    Text{"QPlatformTheme", "Cancel", "Отмена"},
    Text{"QFileDialog", "Open", "Открыть"},
    Text{"QFileDialog", "&Open", "&Открыть"},
    Text{"QFileDialog", "Look in:", "Перейти к:"},
    Text{"QFileDialog", "File &name:", "&Имя файла:"},
    Text{"QFileDialog", "Files of type:", "Типы файлов:"},
};

} // namespace

QString RussianQtTexts::translate(const char* context, const char* sourceText,
                                  const char* /*disambiguation*/, int /*n*/) const {
    for (const Text& text : Texts)
        if (qstrcmp(context, text.context) == 0 && qstrcmp(sourceText, text.source) == 0)
            return QString::fromUtf8(text.russian);
    // A null string tells Qt that this translator has no such text; it goes on to the next one or
    // shows the source.
    return {};
}
