/*
 * Tests the bundled pictures. LoadBmp fills a pixmap for numbers 1 through GetMaxBmpID and returns
 * false for any other number, and each picture is 16 pixels high with a width made of square
 * cells. LoadResourcePicture looks a picture up by name and returns a null pixmap when nothing
 * matches. Each test calls EnsureApplication first, because Qt pixmaps need an application object.
 */
#include "platform/dbctrls/Pictures.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/Application.h"

namespace tv {
namespace {

TEST(PicturesTest, NumberedPicturesExistFromOneToTheMaximum) {
    EnsureApplication();
    QPixmap pic;
    EXPECT_FALSE(LoadBmp(pic, 0));
    EXPECT_FALSE(LoadBmp(pic, GetMaxBmpID() + 1));
    EXPECT_FALSE(LoadBmp(pic, -8));
    // The three refused numbers above were tried on a default pixmap, so it must still be null
    // after them.
    EXPECT_TRUE(pic.isNull());  // a failed load leaves the picture alone
    for (int n = 1; n <= GetMaxBmpID(); ++n) {
        ASSERT_TRUE(LoadBmp(pic, n)) << n;
        EXPECT_EQ(pic.height(), 16) << n;
        // A width that is a multiple of the height makes the picture a strip of square 16-pixel
        // cells; a width of 32 would be 2 cells.
        EXPECT_EQ(pic.width() % pic.height(), 0) << n;
    }
    struct Case {
        int number;
        int cells;
    };
    // The look-up button, the select panel's remove and clear buttons.
    for (Case c : {Case{8, 1}, Case{47, 1}, Case{4, 2}}) {
        ASSERT_TRUE(LoadBmp(pic, c.number));
        // The cell count is width divided by height, so picture 4, with two cells, must be 32
        // pixels wide.
        EXPECT_EQ(pic.width() / pic.height(), c.cells) << c.number;
    }
}

TEST(PicturesTest, CheckBoxCellsLeaveOutTheirGroundColour) {
    EnsureApplication();
    // The lower-case "checked" must load as well as the upper-case names.
    for (const char* name : {"CHECKED", "UNCHECKED", "GRAYED", "checked"}) {
        QPixmap pic = LoadResourcePicture(name);
        ASSERT_FALSE(pic.isNull()) << name;
        EXPECT_EQ(pic.size(), QSize(19, 14)) << name;
        QImage img = pic.toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(img.pixel(0, 13)), 0) << name;     // olive ground: transparent
        EXPECT_EQ(qAlpha(img.pixel(18, 13)), 0) << name;
        EXPECT_EQ(QColor(img.pixel(0, 1)), QColor(255, 255, 255)) << name;   // white top-left edge
        EXPECT_EQ(QColor(img.pixel(12, 13)), QColor(128, 128, 128)) << name;  // grey bottom-right edge
    }
    QImage checked = LoadResourcePicture("CHECKED").toImage();
    QImage unchecked = LoadResourcePicture("UNCHECKED").toImage();
    EXPECT_EQ(QColor(unchecked.pixel(6, 7)), QColor(192, 192, 192));  // silver inside
    EXPECT_NE(checked, unchecked);
    // The tick rises past the box's top-right corner.
    bool tickOutside = false;
    // Columns 13 to 18 lie right of the box, whose grey bottom-right edge is at x 12; any pure
    // blue pixel there counts as the tick.
    for (int x = 13; x < 19; ++x)
        for (int y = 0; y < 14; ++y) tickOutside |= QColor(checked.pixel(x, y)) == QColor(0, 0, 255);
    EXPECT_TRUE(tickOutside);
}

TEST(PicturesTest, StampsAndUnknownNames) {
    EnsureApplication();
    for (const char* name : {"CONFIRM", "INVALID", "NOGOOD", "CONFIRM_ENG", "INVALID_ENG", "NOGOOD_ENG"})
        EXPECT_FALSE(LoadResourcePicture(name).isNull()) << name;
    // Only bare known names resolve: an empty name, an unknown name, a relative path, a file name
    // and a resource path all give a null pixmap.
    for (const char* name : {"", "NOSUCH", "../pictures/CHECKED", "bmp08.png", ":/tv/pictures/CHECKED"})
        EXPECT_TRUE(LoadResourcePicture(name).isNull()) << name;
}

}  // namespace
}  // namespace tv
