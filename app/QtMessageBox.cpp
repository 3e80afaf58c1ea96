#include "app/QtMessageBox.h"

#include <QMessageBox>
#include <QWidget>

#include "store/Encoding.h"

namespace {

QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(BoxButtons buttons)
{
    switch (buttons) {
    case BoxButtons::Ok: return QMessageBox::Ok;
    case BoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case BoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

BoxResult showQtMessageBox(const MessageBoxRequest& request)
{
    QMessageBox box(qtIcon(request.icon), QString::fromUtf8(utf8(request.caption)),
                    QString::fromUtf8(utf8(request.text)), qtButtons(request.buttons),
                    static_cast<QWidget*>(request.owner));
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Cancel: return BoxResult::Cancel;
    case QMessageBox::Yes: return BoxResult::Yes;
    case QMessageBox::No: return BoxResult::No;
    case QMessageBox::Ok: return BoxResult::Ok;
    default: break;
    }
    // Closed without a button: what the platform's boxes answer then.
    switch (request.buttons) {
    case BoxButtons::Ok: return BoxResult::Ok;
    case BoxButtons::YesNo: return BoxResult::No;
    default: return BoxResult::Cancel;
    }
}
