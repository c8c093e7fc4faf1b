// The command ids of script lines, by name. A script file stores the number;
// everything else in the code says which command it means. Ids above
// `LastBuiltin` belong to plugins.
#pragma once

namespace brenko {

enum class CommandId : int {
    None = 0,              // an empty line: ends the script's count, parts macro routines off
    Nothing = 1,           // no operation, never executed
    Video = 2,             // play a video
    Message = 3,           // message box
    Run = 4,               // run a program
    Exit = 5,              // conditional exit: leave a loop or block, end, show a message
    Jump = 6,              // jump to a label
    Text = 7,              // text tool
    Write = 8,             // write to a file
    Unassigned = 9,        // never given out; free for commands of our own (tests)
    Input = 10,            // input dialog
    Directory = 11,        // create or delete a directory
    Copy = 12,             // copy files
    RegistryRead = 13,     // read a registry value
    Sound = 14,            // play a sound
    Draw = 15,             // drawing
    FileOperation = 16,    // delete or rename files
    Else = 17,             // else of a condition block
    EndIf = 18,            // end of a condition block
    Label = 19,            // label
    SendKeys = 20,         // send keystrokes
    Shutdown = 21,         // shut down, restart, standby
    Assign = 22,           // assign a variable
    ChooseDirectory = 23,  // directory dialog
    ChooseFile = 24,       // file dialog
    ErrorSettings = 25,    // error and run settings
    RegistryWrite = 26,    // write or delete a registry value
    IniRead = 27,          // read an INI value
    IniWrite = 28,         // write or delete an INI value
    If = 29,               // start of a condition block
    ForeignWindow = 30,    // act on windows of other programs
    Wait = 31,             // wait
    Font = 32,             // install a font
    Loop = 33,             // loop start
    LoopEnd = 34,          // loop end
    Search = 35,           // search files
    Print = 36,            // print
    Mouse = 37,            // mouse pointer and clicks
    Element = 38,          // elements
    View = 39,             // view windows
    Output = 40,           // text output
    Status = 41,           // status window
    ChooseGroup = 42,      // program group dialog
    Shortcut = 43,         // create or remove a shortcut or group
    Call = 44,             // call a subroutine
    Return = 45,           // return from a subroutine
    Serial = 46,           // serial port
    Read = 47,             // read from a file
    Dde = 48,              // DDE
    ChooseFont = 49,       // font dialog
    Menu = 50,             // menus
    Picture = 51,          // pictures
    List = 52,             // lists
    External = 53,         // external function or script host
    Popup = 54,            // popup menu
    VariableTable = 55,    // save, restore, clear the variable table
    Tray = 56,             // tray icon
    LastBuiltin = Tray,
};

// Lines store the number as read from the file.
constexpr int operator+(CommandId id) { return static_cast<int>(id); }
constexpr bool operator==(int stored, CommandId id) { return stored == +id; }

constexpr bool IsBuiltinCommand(int stored) {
    return stored >= 0 && stored <= +CommandId::LastBuiltin && stored != CommandId::Unassigned;
}
constexpr bool IsPluginCommand(int stored) { return stored > +CommandId::LastBuiltin; }

}  // namespace brenko
