// Plans for assignments with option letters besides C (core/Plans.h): the
// value is still made as the text path makes it, through the same
// transformations; what the plan saves is taking the line apart.
#pragma once
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

#include "core/LineTable.h"

namespace brenko {

struct Runtime;
struct LinePlan;
struct NameRef;
struct VarSlot;

// The assignment's transformations of its value, in their fixed order
// (U or L, B, R, A, P, F, X, O, T); current, for A: the variable's value
// as a placeholder reads it. Throws TextTooLong as the command does.
// Defined beside the command (core/ValueCommands.cpp).
void TransformAssigned(QString& value, QStringView flags, const QString* current);

// A plan for NAME=VALUE|OPTIONS whose options hold no quoted value, or
// nullptr; kind: the plan kind it is dispatched by.
std::shared_ptr<LinePlan> BuildOptionAssign(const Runtime& rt, const QString& stored, uint8_t kind);
// False before any effect when the line must run as text.
bool RunOptionAssign(Runtime& rt, LineNo line, LinePlan& plan);

// Shared with the other plans (core/Plans.cpp).
void clearPendingError(Runtime& rt);
void storeNumber(Runtime& rt, VarSlot& slot, const NameRef& name, double v);

}  // namespace brenko
