#include "platform/forms/TForm.h"

#include "platform/forms/TApplication.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

TForm::TForm(QWidget* owner, const char* name) : QDialog(owner), textFont(this) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::SetClientSize(int width, int height) {
    setFixedSize(width, height);
    // The frame is known once the window exists: the outer size depends on it.
    winId();
}

QSize TForm::FrameSize() const {
    return frameGeometry().size();
}

// A window manager frames a window only once it is shown, so the frame of a hidden window is
// not known yet. Its place is handed to the window system as the frame's: the window manager
// then puts the frame there, where a client-area place would shift it by the frame's size.
void TForm::SetPosition(int left, int top) {
    move(left, top);
    if (!isVisible() && windowHandle())
        windowHandle()->setFramePosition(QPoint(left, top));
}

int TForm::Width() const {
    return FrameSize().width();
}

int TForm::Height() const {
    return FrameSize().height();
}

void TForm::SetDesignedFont(const QString& family, int height) {
    QFont::insertSubstitutions(family,
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont designed(family);
    designed.setStyleHint(QFont::SansSerif);
    designed.setPixelSize(height < 0 ? -height : height);
    setFont(designed);
}

TModalResult TForm::ShowModal() {
    const int result = Application->ExecModal(*this);
    return result == QDialog::Accepted || result == mrOk ? mrOk : mrCancel;
}

void TForm::DoCreate(const TNotifyEvent& onCreate) {
    Application->HandleEvent([&] { onCreate(this); });
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system sends show events of its own, for a minimised window that is restored
    // for one: OnShow is for the program's showing of the form, once each time.
    if (OnShow && !event->spontaneous())
        Application->HandleEvent([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent* event) {
    const QPointer<TForm> self(this);
    if (Application->DeferClose([self] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    bool canClose = true;
    if (OnCloseQuery)
        Application->HandleEvent([&] { OnCloseQuery(this, canClose); });
    if (canClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
