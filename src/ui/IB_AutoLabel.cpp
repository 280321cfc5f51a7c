/*
 * Keeps a QLabel beside a watched control. An event filter on the control calls Update when the
 * control's parent changes, which recreates the label under the new parent. The filter calls Place
 * on moves, resizes, showing, hiding and enabled changes. FLabel is a QPointer, so a label deleted
 * elsewhere reads as null and is made again on the next Update.
 */
#include "ui/IB_AutoLabel.h"

#include "ui/IB_Controls.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace varnel::ui {

TIB_AutoLabel::TIB_AutoLabel(QWidget& Control) : FControl(Control) { FControl.installEventFilter(this); }

TIB_AutoLabel::~TIB_AutoLabel()
{
    FControl.removeEventFilter(this);
    delete FLabel.data();
}

void TIB_AutoLabel::SetKind(TIB_AutoLabelKind Kind)
{
    if (Kind == FKind)
        return;
    FKind = Kind;
    Update();
}

void TIB_AutoLabel::SetCaption(const std::string& Caption)
{
    FCaption = Caption;
    Update();
}

void TIB_AutoLabel::SetMargin(int Pixels)
{
    FMargin = Pixels;
    Place();
}

void TIB_AutoLabel::Update()
{
    QWidget* parent = FControl.parentWidget();
    if (FKind == TIB_AutoLabelKind::albNone || !parent) {
        delete FLabel.data();
        return;
    }
    // A label left under the old parent would no longer sit beside the control, so it is deleted
    // and a new one is made.
    if (FLabel && FLabel->parentWidget() != parent) {
        delete FLabel.data();
    }
    if (!FLabel) {
        FLabel = new QLabel(parent);
        FLabel->setBuddy(&FControl);
    }
    FLabel->setText(ToQString(FCaption));
    FLabel->setAlignment((FKind == TIB_AutoLabelKind::albTop ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    FLabel->adjustSize();
    Place();
}

void TIB_AutoLabel::Place()
{
    if (!FLabel)
        return;
    const QRect g = FControl.geometry();
    if (FKind == TIB_AutoLabelKind::albTop)
        FLabel->move(g.left() + FMargin, g.top() - FLabel->height());
    else
        FLabel->move(g.left() - FMargin - FLabel->width(), g.top());
    FLabel->setEnabled(FControl.isEnabled());
    FLabel->setHidden(FControl.isHidden());
}

bool TIB_AutoLabel::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == &FControl) {
        switch (Event->type()) {
        case QEvent::ParentChange: Update(); break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange: Place(); break;
        default: break;
        }
    }
    // The event is never consumed here, so the control still handles every event it is sent.
    return QObject::eventFilter(Watched, Event);
}

} // namespace varnel::ui
