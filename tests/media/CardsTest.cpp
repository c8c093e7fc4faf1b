// Playing cards: the numbers scripts use, and what the drawn cards show.
#include <gtest/gtest.h>

#include <QSet>
#include <limits>

#include "media/Cards.h"

namespace brenko::test {
namespace {

TEST(CardsTest, NumbersToIndexAndMode) {
    struct Case {
        int number;
        std::optional<CardRequest> card;
    };
    const Case cases[] = {
        {1, CardRequest{1, 0}},     // ace of diamonds
        {13, CardRequest{49, 0}},   // king of diamonds
        {14, CardRequest{2, 0}},    // ace of hearts
        {27, CardRequest{3, 0}},    // ace of spades
        {40, CardRequest{0, 0}},    // ace of clubs
        {52, CardRequest{48, 0}},   // king of clubs
        {53, CardRequest{53, 1}},   {60, CardRequest{60, 1}},  {68, CardRequest{68, 1}},
        {-14, CardRequest{2, 2}},   {-52, CardRequest{48, 2}}, {-53, CardRequest{53, 3}},
        {-68, CardRequest{68, 3}},
        {0, std::nullopt},          // would be index -3: no card
        {69, std::nullopt},         {70, std::nullopt},        {-70, std::nullopt},
        {std::numeric_limits<int>::max(), std::nullopt},       {std::numeric_limits<int>::min(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CardForNumber(c.number), c.card) << c.number;
}

TEST(CardsTest, FacesBacksHighlightAndOutline) {
    const QColor red(200, 0, 0), black(0, 0, 0);
    // The ace's one large pip sits in the middle.
    const QPoint middle(35, 48);
    struct Case {
        int index;
        QColor pip;
    };
    for (Case c : {Case{0, black}, Case{1, red}, Case{2, red}, Case{3, black}}) {
        const QImage face = DrawCard(c.index, 0);
        ASSERT_EQ(face.size(), QSize(71, 96));
        EXPECT_EQ(face.pixelColor(middle), c.pip) << c.index;
        EXPECT_EQ(face.pixelColor(35, 3), QColor(Qt::white));
        const QImage lit = DrawCard(c.index, 2);
        EXPECT_EQ(lit.pixelColor(middle), QColor(255 - c.pip.red(), 255 - c.pip.green(), 255 - c.pip.blue()));
        EXPECT_EQ(lit.pixelColor(35, 3), QColor(Qt::black));
    }
    // Every face and every back is a picture of its own.
    QSet<QByteArray> seen;
    for (int index = 0; index <= 68; ++index) {
        const QImage img = DrawCard(index, index >= 53 ? 1 : 0);
        seen.insert(QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 69);
    const QImage outline = DrawCard(60, 3);
    EXPECT_EQ(outline.size(), QSize(71, 96));
    EXPECT_EQ(outline.pixelColor(middle), QColor(Qt::white));
    EXPECT_EQ(outline.pixelColor(0, 48), QColor(Qt::black));
    for (auto [index, mode] : {std::pair{69, 0}, {70, 1}, {-3, 0}, {1, 4}}) EXPECT_TRUE(DrawCard(index, mode).isNull());
}

}  // namespace
}  // namespace brenko::test
