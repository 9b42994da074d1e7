// The compiled routines' access to values, variables and built-ins.
#include "game/GameCode.h"

#include <cmath>
#include <cstdint>

#include "instance/Instance.h"
#include "vm/VMCalls.h"
#include "vm/Code.h"
#include "vm/ObjectBase.h"
#include "vm/Results.h"
#include "vm/ValueCompare.h"
#include "vm/ValueConvert.h"
#include "vm/ValueOperators.h"
#include "vm/VMVarAccess.h"
#include "vm/Variables.h"
#include "vm/VMOperators.h"

namespace {

// The id the loader resolved for a name of GAME_RESOLVED_NAMES.
int32_t ResolvedId(int32_t name)
{
    // The name table holds the slot variables first and the built-in names after them, so a
    // built-in's position is shifted by GameVar::Count.
    return GameVariableNames[GameVar::Count + name].slot;
}

// reportUnread: the ordered comparisons report a text that reads as no
// number; equality compares it quietly.
int Compare(const ScriptValue& a, const ScriptValue& b, bool reportUnread)
{
    // The sign of the result carries the order, and the five public comparisons differ only in how
    // they test it against 0. Sharing one tolerance keeps them consistent with each other.
    return CompareValues(&a, &b, Math_Epsilon, reportUnread);
}

}  // namespace

GameValue Game_Real(double number)
{
    GameValue value;
    Result_SetReal(&value, number);
    return value;
}

GameValue Game_String(const char* text)
{
    GameValue value;
    SetStringValue(&value, text);
    return value;
}

ScriptValue& Game_Global(int32_t slot)
{
    return *GlobalObject->SlotRef(slot);
}

ScriptValue& Game_Own(CInstance* self, int32_t slot)
{
    // The caller gets the slot itself and not a copy, which is why an assignment or += on the
    // returned reference changes the instance.
    return *self->SlotRef(slot);
}

GameValue Game_GetBuiltinVar(CInstance* self, int32_t name, int32_t arrayIndex)
{
    GameValue value;
    Variable_Get(self, ResolvedId(name), arrayIndex, &value);
    return value;
}

void Game_SetBuiltinVar(CInstance* self, int32_t name, const ScriptValue& value, int32_t arrayIndex)
{
    Variable_Set(self, ResolvedId(name), arrayIndex, &value);
}

GameValue Game_GetBuiltinVarOf(int32_t target, int32_t name, int32_t arrayIndex)
{
    GameValue value;
    Variable_GetChecked(target, ResolvedId(name), arrayIndex, &value);
    return value;
}

GameValue Game_GetSlotOn(const ScriptValue& target, int32_t slot)
{
    GameValue value;
    Variable_GetSlotOnTarget(Game_Int(target), slot, GAME_NO_INDEX, &value);
    return value;
}

void Game_SetSlotOn(const ScriptValue& target, int32_t slot, const ScriptValue& value)
{
    Variable_SetSlotOnTarget(Game_Int(target), slot, GAME_NO_INDEX, &value);
}

GameValue Game_Call(CInstance* self, CInstance* other, int32_t builtin, std::initializer_list<GameValue> args)
{
    constexpr size_t kMaxArgs = 16;
    ScriptValue* pointers[kMaxArgs];
    int32_t count = 0;
    for (const GameValue& arg : args) {
        // Arguments past the sixteenth are left out, so the pointer array is never overrun.
        if (static_cast<size_t>(count) == kMaxArgs)
            break;
        // The pointers refer to the caller's temporaries, which live until the full calling
        // expression ends and so outlast the built-in's run.
        pointers[count++] = const_cast<GameValue*>(&arg);
    }
    GameValue result;
    // A built-in that writes no result therefore yields undefined.
    SetValueUndefined(&result);
    VM_CallBuiltin(self, other, &result, count, GameBuiltinNames[builtin].index, pointers);
    return result;
}

GameValue Game_ListSize(CInstance* self, CInstance* other, const ScriptValue& list)
{
    return Game_Call(self, other, GameBuiltin::ds_list_size, {GameValue(list)});
}

GameValue Game_ListAt(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& position)
{
    return Game_Call(self, other, GameBuiltin::ds_list_find_value, {GameValue(list), GameValue(position)});
}

GameValue Game_Text(CInstance* self, CInstance* other, const ScriptValue& value)
{
    return Game_Call(self, other, GameBuiltin::string, {GameValue(value)});
}

bool Game_ListHas(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& value)
{
    // The search gives -1 for a missing value, and a match at position 0 must still count as
    // found.
    return Game_Greater(Game_Call(self, other, GameBuiltin::ds_list_find_index, {GameValue(list), GameValue(value)}),
                        Game_Real(-1));
}

GameValue Game_LastFrame(CInstance* self)
{
    // Frames count from 0, so a sprite of 8 frames gives 7.
    return GameValue(Game_GetBuiltinVar(self, GameName::image_number) - 1);
}

GameValue Game_Party()
{
    // This needs a live game manager: its Create stores its id in gm, and its Destroy sets gm back
    // to -1.
    return Game_GetSlotOn(Game_Global(GameVar::gm), GameVar::party);
}

bool Game_Equal(const ScriptValue& a, const ScriptValue& b)
{
    return Compare(a, b, false) == 0;
}

bool Game_Less(const ScriptValue& a, const ScriptValue& b)
{
    return Compare(a, b, true) < 0;
}

bool Game_LessEqual(const ScriptValue& a, const ScriptValue& b)
{
    return Compare(a, b, true) <= 0;
}

bool Game_Greater(const ScriptValue& a, const ScriptValue& b)
{
    return Compare(a, b, true) > 0;
}

bool Game_GreaterEqual(const ScriptValue& a, const ScriptValue& b)
{
    return Compare(a, b, true) >= 0;
}

bool Game_True(const ScriptValue& value)
{
    return ValueToBool(&value);
}

GameValue Game_Arg(int argCount, ScriptValue** args, int n)
{
    GameValue value;
    SetValueUndefined(&value);
    // The count is tested first, so args[n] is read only within what the caller passed.
    if (n < argCount && args != nullptr && args[n] != nullptr)
        value = *args[n];
    return value;
}

int32_t Game_ToInt32(double number)
{
    // NaN fails both range tests below and would reach the cast, so it has to be caught first.
    if (std::isnan(number))
        return 0;
    if (number <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    // Both limits are exact as doubles, so 3e9 becomes 2147483647 here and only values strictly
    // between the limits reach the cast.
    if (number >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    // The cast drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int32_t>(number);
}

int32_t Game_Int(const ScriptValue& value)
{
    // Numbers and booleans both keep their value in the real field, so they can take the
    // saturating path directly.
    if (value.Kind() == KIND_NUMBER || value.Kind() == KIND_BOOL)
        return Game_ToInt32(value.real);
    return ValueToInt32(&value);
}

double Game_Number(const ScriptValue& value)
{
    return ValueToReal(&value);
}

GameValue Game_RunScript(GameScript script, CInstance* self, CInstance* other, std::initializer_list<GameValue> args)
{
    constexpr size_t kMaxArgs = 16;
    ScriptValue* pointers[kMaxArgs];
    int count = 0;
    for (const GameValue& arg : args) {
        if (static_cast<size_t>(count) == kMaxArgs)
            break;
        pointers[count++] = const_cast<GameValue*>(&arg);
    }
    GameValue result;
    SetValueUndefined(&result);
    // The script is called through its pointer without the registry. It receives the argument
    // count after the limit of sixteen, so Game_Arg gives undefined for anything beyond it.
    script(self, other, &result, count, pointers);
    return result;
}
