// The properties of elements as scripts name them: one setter for
// assignments, the element command's "+" list and EIGENSCHAFTEN, and one
// reader for substitution.
#pragma once
#include <QString>
#include <QtCore/qnamespace.h>

namespace brenko {

struct Runtime;
class Element;
class ViewWindow;

// name in upper case; unknown names and values that do not fit fail
// silently.
void SetElementProperty(Runtime& rt, Element& e, const QString& name, const QString& value);
// An empty name, an unknown property: an empty text.
QString ReadElementProperty(Runtime& rt, Element& e, const QString& name);
// "NAME=value;NAME=value": each item through the setter; items without "="
// or without a name are skipped.
void SetElementProperties(Runtime& rt, Element& e, const QString& list);
// "Anzeige.Element…" read on w: prop is what follows "ELEMENT" ("" or
// ".TEXT"), arg the element name as written. False when it is no element
// name at all.
bool ReadElementName(Runtime& rt, ViewWindow& w, const QString& prop, const QString& arg, QString& value);

// The shapes of the mouse pointer by number (0 to 15), as scripts know them;
// another number is the arrow.
Qt::CursorShape PointerShape(int n);

}  // namespace brenko
