/*
 * Runs the Qt message box service with a robot that finds the shown box and presses a button by
 * its object name, then checks what the box showed and what the call returned. BoxRobot::Press
 * must be called before MessageDialog, because the dialog blocks in its own modal loop; the
 * robot's timers fire inside that loop. The robot's lambdas capture this, so it has to live until
 * the dialog returns.
 */
#include "platform/ui/QtModalService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"

namespace tv {
namespace {

// Presses the named button of the first message box that appears, noting what it showed.
struct BoxRobot {
    // Filled by Poll from the first visible box: its title, text, button object names, default
    // button name and the caption of the pressed button.
    QString title, text, defaultButton, pressedCaption;
    QStringList buttons;
    void Press(const QString& name) {
        // A zero-delay timer defers the first look until the event loop runs, which is inside the
        // modal dialog.
        QTimer::singleShot(0, [this, name] { Poll(name); });
    }
    void Poll(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            title = box->windowTitle();
            text = box->text();
            // Buttons are recorded by object name, not caption, so a replaced caption does not
            // change which button is found.
            for (QAbstractButton* b : box->buttons()) buttons << b->objectName();
            // Left empty when the box has no default button.
            if (box->defaultButton()) defaultButton = box->defaultButton()->objectName();
            for (QAbstractButton* b : box->buttons())
                if (b->objectName() == name) {
                    pressedCaption = b->text();
                    b->click();
                    return;
                }
        }
        // No box shown yet, or none with that button: look again in 5 ms, until a button with that
        // name is clicked.
        QTimer::singleShot(5, [this, name] { Poll(name); });
    }
};

TEST(QtModalServiceTest, AMessageBoxShowsDecodedTextsAndReturnsTheButtonsResult) {
    EnsureApplication();
    QtModalService service;
    MessageDialogRequest r;
    // The texts go in as GB-encoded strings; the checks below expect the box to show them decoded
    // back to the same Unicode text.
    r.text = FromUtf8("保存修改吗?", CP_GB);
    r.caption = FromUtf8("设备运转量", CP_GB);
    r.type = mtConfirmation;
    r.buttons = Buttons({mbYes, mbNo, mbCancel});
    r.defaultButton = mbNo;
    r.buttonCaptions[mbNo] = FromUtf8("否(&N)", CP_GB);
    r.fontCharset = 134;
    r.fontName = "SimSun";
    BoxRobot robot;
    // Scheduled before MessageDialog, which does not return until a button is clicked.
    robot.Press("No");
    EXPECT_EQ(service.MessageDialog(r), mrNo);
    EXPECT_EQ(robot.title, QString::fromUtf8("设备运转量"));
    EXPECT_EQ(robot.text, QString::fromUtf8("保存修改吗?"));
    EXPECT_EQ(robot.pressedCaption, QString::fromUtf8("否(&N)"));
    EXPECT_EQ(robot.defaultButton, "No");
    // One box button for each of the three requested.
    EXPECT_EQ(robot.buttons.size(), 3);
}

TEST(QtModalServiceTest, WithoutADefaultNoButtonIsTheDefault) {
    EnsureApplication();
    QtModalService service;
    MessageDialogRequest r;
    r.text = "x";
    r.type = mtError;
    r.buttons = Buttons({mbYes, mbNo, mbCancel, mbYesToAll});
    BoxRobot robot;
    robot.Press("YesToAll");
    EXPECT_EQ(service.MessageDialog(r), mrYesToAll);
    // No default was requested, so the box has none and the robot's name stays empty.
    EXPECT_EQ(robot.defaultButton, "");
    // With no caption given, the error type supplies the title "Error".
    EXPECT_EQ(robot.title, "Error");
}

}  // namespace
}  // namespace tv
