#pragma once

#include "ui/mainwindow/MenuItem.h"

#include <QtQml/qqml.h>

// The page enumeration for QML, under the name MenuItems.
struct MenuItemsForQml {
    Q_GADGET
    QML_FOREIGN(MenuItems)
    QML_NAMED_ELEMENT(MenuItems)
    QML_UNCREATABLE("MenuItems only holds the page enumeration")
};
