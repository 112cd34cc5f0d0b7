#pragma once

#include <QTranslator>

// Qt's own texts in the program's windows, in Russian, where Qt's translations are missing
// (they come in a package the program only recommends): the answers of the message boxes and
// the file dialog's title, labels and buttons. Installed before Qt's translations, which are
// asked first where they are.
class RussianQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};
