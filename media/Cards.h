// Playing cards drawn by our own code (no card library, no font): faces with
// vector rank glyphs and suit pips, sixteen back designs, the highlighted
// (inverted) face and the empty outline, all 71 by 96 pixels.
#pragma once
#include <QImage>
#include <optional>

namespace brenko {

inline constexpr int kCardWidth = 71;
inline constexpr int kCardHeight = 96;

// Card index: rank * 4 + suit for the faces (rank 0 ace .. 12 king; suit 0
// clubs, 1 diamonds, 2 hearts, 3 spades), 53..68 the back designs.
// Mode: 0 face, 1 back, 2 highlighted (every colour component inverted),
// 3 empty outline.
struct CardRequest {
    int index = 0;
    int mode = 0;
    bool operator==(const CardRequest&) const = default;
};

// The card a script's card number names: 1-13 diamonds, 14-26 hearts,
// 27-39 spades, 40-52 clubs (ace to king), 53-68 backs; negative numbers
// highlighted, beyond -52 as an outline. Nothing for 0 and for numbers whose
// index would be 69 or more.
std::optional<CardRequest> CardForNumber(int number);

// The card on a white background; null for an index outside 0..68 or an
// unknown mode.
QImage DrawCard(int index, int mode);

}  // namespace brenko
