// The alert opens without a loop of its own and tells once it has been dismissed.
#include "platform/system/Alert.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AlertTest, OneDefaultButtonWhoseClickDismissesIt)
{
    bool dismissed = false;
    Alert::show({.message = QStringLiteral("需要辅助功能权限"), .informativeText = QStringLiteral("说明")},
                [&dismissed] { dismissed = true; });
    QMessageBox* box = nullptr;
    // Nothing hands the box to the caller, so it is looked up among the application's top-level
    // widgets. The check for visibility passes over a box that has been closed but not yet
    // deleted.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
            box = found;
    }
    ASSERT_TRUE(box);
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(box->text(), QStringLiteral("需要辅助功能权限"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("说明"));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    ASSERT_EQ(box->buttons().size(), 1);
    // The cast takes the default button to the base class, the type in which buttons lists it, so
    // that the two pointers compare.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->buttons().first());

    box->buttons().first()->click();
    // The callback may come only after click has returned, so it is waited for.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return dismissed; }));
}
