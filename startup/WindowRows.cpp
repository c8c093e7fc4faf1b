// The rows the window layers add, kept in step with them by a test
// (tests/startup/WindowModuleTest.cpp prints these lists when they differ).
#include "startup/WindowModule.h"

namespace brenko {

namespace {

constexpr WindowCommandRow kCommands[] = {
    {2, 0},
    {14, 0},
    {15, 1},
    {24, 0},
    {30, 0},
    {36, 0},
    {37, 0},
    {38, 0},
    {39, 1},
    {40, 0},
    {41, 0},
    {42, 0},
    {49, 0},
    {50, 0},
    {51, 1},
    {52, 0},
    {54, 0},
    {56, 0},
};

// A key may appear twice, once as a reader and once as a setter; these are separate rows, which
// become ReaderStandIn and SetterStandIn respectively.
constexpr WindowNameRow kNames[] = {
    {u"DRUCKER.", false},
    {u"DRUCKER.", true},
    {u"SOUND.", false},
    {u"VIDEO.", false},
    {u"MULTIMEDIA", false},
    {u"MULTIMEDIAFEHLER", false},
    {u"MULTIMEDIA", true},
    {u"VIDEO.POSITION", true},
    {u"SOUND.POSITION", true},
    {u"VIDEO.LAUTSTÄRKE", true},
    {u"SOUND.LAUTSTÄRKE", true},
    {u"BILDSPEICHERN", true},
    {u".", false},
    {u"AKTIVESFENSTER", false},
    {u"AKTIVESFENSTER", true},
    {u".ID", true},
    {u".MINDESTBREITE", true},
    {u".MAXIMALBREITE", true},
    {u".MINDESTHÖHE", true},
    {u".MAXIMALHÖHE", true},
    {u".BLINKEN", true},
    {u".ANIMIEREN", true},
    {u".INTASKLEISTE", true},
    {u".STATUS", true},
    {u".TITEL", true},
    {u".A...ÿ", true},
    {u".ELEMENT...ELEMENT.ÿ", true},
    {u"FARBWAHL", false},
    {u"VERZEICHNISWAHL", false},
    {u"POPUPMENÜ", false},
    {u"FENSTER.", false},
    {u"FENSTERDA", false},
    {u"FENSTERTITEL", false},
    {u"FENSTER.", true},
    {u"BILDSCHIRM.MAUSKNOPF", true},
};

// The plugins' names are added after the system names, so they form a list of their own.
constexpr WindowNameRow kPluginNames[] = {
    {u"PLUGININSTALLIERT", false},
    {u"MSAGENT.", false},
    {u"MSAGENT.", true},
};

}  // namespace

WindowRowLists WindowRows() {
    return {kCommands, std::size(kCommands), kNames, std::size(kNames), kPluginNames, std::size(kPluginNames)};
}

}  // namespace brenko
