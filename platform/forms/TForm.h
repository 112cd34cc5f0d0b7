#pragma once

#include "platform/forms/TFont.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDialog>
#include <functional>

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A window of the program. Left, Top, Width and Height are those of the outer frame;
// the client size is fixed, since every form here has a single, non-resizable border.
// Neither Enter nor Esc closes a form: only its buttons and its close box do. A form asked to
// close during a background run closes once the run has stopped.
class TForm : public QDialog {
    Q_OBJECT

public:
    using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

    TForm(QWidget* owner, const char* name);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& value) { setWindowTitle(value); }

    int Left() const { return x(); }
    int Top() const { return y(); }
    void SetLeft(int value) { SetPosition(value, y()); }
    void SetTop(int value) { SetPosition(x(), value); }
    // Puts the frame's top left corner at `left`, `top`.
    void SetPosition(int left, int top);
    int Width() const;
    int Height() const;
    void SetClientSize(int width, int height);

    TFont* Font() { return &textFont; }
    // A face and a height as the designer gives them: a negative height is the characters'
    // height in pixels. A missing face is replaced by the nearest sans face installed.
    void SetDesignedFont(const QString& family, int height);

    TModalResult ShowModal();

    // Runs each time the program shows the form, never when the window system restores it.
    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;

protected:
    // Runs the creation handler the way the platform does: a failure is shown, and the
    // form is still created.
    void DoCreate(const TNotifyEvent& onCreate);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSize FrameSize() const;

    TFont textFont;
};
