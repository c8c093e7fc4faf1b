// The registry as scripts see it: root selection from codes and path
// abbreviations, values exchanged as texts, and the enumeration cursors
// behind the registry system variables and the registry loops.
//
// Path syntax: a key path may start with one of the abbreviations "HCU\",
// "HLM\", "HKU\", "HCC\", "HDD\", "HCR\" (any case), which overrides the
// root code given elsewhere; root codes are U, M, S, C and D, anything else
// means HKEY_CLASSES_ROOT. One leading "\" of the key path is ignored.
#pragma once
#include <QString>
#include <memory>

#include "system/RegistryStore.h"

namespace brenko {

struct Runtime;

// A position in the subkeys or values of one key. The value enumeration
// also keeps the data and type of the value it returned last.
struct RegistryCursor {
    RegRoot root = RegRoot::ClassesRoot;
    QString path;
    int index = 0;
    QString data;
    int type = 0;
};

// What the runtime keeps of the registry: the store (opened on first use,
// closed at program end) and the cursors of the system variables for
// subkeys and values.
struct RegistryState {
    explicit RegistryState(const QString& file) : store(file) {}
    RegistryStore store;
    RegistryCursor subkeyCursor;
    RegistryCursor valueCursor;
    bool cleanupRegistered = false;
};

// The runtime's registry ($BRENKO_PREFIX/registry.sqlite).
RegistryState& registryState(Runtime& rt);
RegistryStore& registryStore(Runtime& rt);
// Whether the registry holds anything yet: in use, or its file exists.
// Readers that find nothing in an empty registry ask this first, so that
// a run that never uses it does not open (and create) it.
bool RegistryMayHoldKeys(Runtime& rt);

// Takes an abbreviation off the front of keyPath and returns the root it
// names, or the root of the code.
RegRoot ResolveRegistryRoot(const QString& rootCode, QString& keyPath);

// A value as the commands show it: a 32-bit number as signed decimal text,
// binary data one character per byte (Windows-1252), text as stored.
QString registryValueText(const RegValue& value);

// The value as text (double quotes removed from texts), or the empty text
// when the key or value is missing. Any length is read.
QString ReadRegistryValue(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName);
// type kRegDword evaluates data as an expression and stores it rounded to
// 32 bits (0..4294967295 and negative numbers down to -2147483648; others
// set the pending error "Überlauf" and store nothing); kRegBinary stores the
// characters as bytes; anything else stores the text. A failure of the
// store sets the pending error.
void WriteRegistryValue(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName, const QString& data,
                        int type);
// With a value name: deletes that value. Otherwise deletes the key with all
// its subkeys and values (nothing for an empty key path).
void DeleteRegistryEntry(Runtime& rt, RegRoot root, QString keyPath, const QString& valueName);

// A cursor for an enumeration of the key at a path with its abbreviation,
// as the system variables and the loops start one: the whole path is also
// the root code, so a path without abbreviation lies under
// HKEY_CLASSES_ROOT. withBackslash adds a trailing "\" first (subkeys).
RegistryCursor StartRegistryEnumeration(const QString& path, bool withBackslash);
// The next subkey name, or the empty text at the end (the index is then 0
// again, so the next call starts over).
QString NextRegistrySubkey(Runtime& rt, RegistryCursor& cursor);
// The next value name, "(Standard)" for the key's default value, or the
// empty text at the end (index back to 0, data and type cleared). Values
// of any length of name or data are returned.
QString NextRegistryValue(Runtime& rt, RegistryCursor& cursor);

}  // namespace brenko
