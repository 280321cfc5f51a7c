#include "kit/KWURLLabel.h"

#include "kit/QtText.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

TKWURLLabel::TKWURLLabel(QWidget* Parent) : QLabel(Parent) { SetUp(); }

TKWURLLabel::TKWURLLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) { SetUp(); }

void TKWURLLabel::SetUp()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    // The label's text is plain text: a URL shown is never turned into a
    // second, rich-text link.
    setTextFormat(Qt::PlainText);
}

void TKWURLLabel::Click()
{
    if (OnClick) {
        OnClick(*this);
        return;
    }
    if (FURL.empty())
        return;
    if (FOpener)
        FOpener(FURL);
    else
        OpenWithDesktop(FURL);
}

void TKWURLLabel::OpenWithDesktop(const std::string& Url)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(ToQString(Url)));
}

void TKWURLLabel::mousePressEvent(QMouseEvent* Event)
{
    FPressed = Event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(Event);
}

void TKWURLLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click is a press and a release of the left button on the label.
    bool click = FPressed && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(Event);
    if (click)
        Click();
}
