/*
 * Shows a request through a replaceable function or, while that is empty, through a QMessageBox
 * that blocks until closed. Both public functions work on the one function object held by
 * currentFunction.
 */
#include "normrate/MessageDialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace normrate {

namespace {

DialogFunction& currentFunction()
{
    static DialogFunction function;
    return function;
}

void showMessageBox(const DialogRequest& request)
{
    const auto icon = request.icon == DialogIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
    // The box starts without buttons so that the added one reads "OK" in any language.
    QMessageBox box(icon, request.caption, request.text, QMessageBox::NoButton, request.owner);
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
}

}  // namespace

void showDialog(const DialogRequest& request)
{
    if (const DialogFunction& function = currentFunction())
        function(request);
    else
        showMessageBox(request);
}

DialogFunction setDialogFunction(DialogFunction function)
{
    return std::exchange(currentFunction(), std::move(function));
}

}  // namespace normrate
