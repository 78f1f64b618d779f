/*
 * Puts one warning box on the heap and returns; closing the box reports back and frees it.
 */
#include "Alert.h"

#include <QMessageBox>
#include <QPushButton>

namespace Alert {

void show(const Content& content, std::function<void()> dismissed)
{
    auto* box = new QMessageBox(QMessageBox::Warning, content.message, content.message);
    box->setInformativeText(content.informativeText);
    box->setDefaultButton(box->addButton(QStringLiteral("好"), QMessageBox::AcceptRole));
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the connection's context too, so the captured callback goes when the box does.
    QObject::connect(box, &QMessageBox::finished, box, [dismissed = std::move(dismissed)] {
        if (dismissed)
            dismissed();
    });
    box->show();
}

} // namespace Alert
