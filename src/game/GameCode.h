// What every compiled routine of the game uses: its call-stack frame, its
// variables by slot, built-in variables and functions through the ids the
// loader resolved, and the game's comparisons.
//
// A routine pushes a GameFrame on entry (the frame leaves the chain on every
// exit path with the routine's own stack) and sets the frame's line before
// each statement, so an error report names the routine and the line it was
// on. Globals are slots of the global object and own variables slots of
// self; both are reached by the fixed numbers of GameTables.h and never by
// name at run time.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/GameTables.h"
#include "vm/CallStack.h"
#include "vm/ScriptValue.h"
#include "vm/With.h"

class CInstance;

// The array index that means "none" to the variable accessors.
constexpr int32_t GAME_NO_INDEX = static_cast<int32_t>(0x80000000u);

// The colours the game's code draws in, as script numbers (c_white,
// c_black, c_dkgray, c_red); WhiteWord is white as the colour word of the
// drawing calls the game makes directly.
namespace GameColour {
constexpr double White = 0xFFFFFF;
constexpr double Black = 0x000000;
constexpr double DarkGrey = 0x404040;
constexpr double Red = 0x0000FF;
constexpr int32_t WhiteWord = 0xFFFFFF;
}  // namespace GameColour

class GameFrame {
public:
    explicit GameFrame(const char* name) : m_frame{CallStackTop, name, 0} { SetCurrentCallStackTop(&m_frame); }
    ~GameFrame() { SetCurrentCallStackTop(m_frame.previous); }
    GameFrame(const GameFrame&) = delete;
    GameFrame& operator=(const GameFrame&) = delete;

    void Line(int32_t line) { m_frame.line = line; }

private:
    CallStackFrame m_frame;
};

// A value the routine owns: released when it goes out of scope, so that
// temporaries holding strings or arrays never leak.
struct GameValue : ScriptValue {
    GameValue() = default;
    GameValue(const ScriptValue& value) : ScriptValue(value) {}
    GameValue(const GameValue& value) : ScriptValue(value) {}
    // Takes over what a fresh value (an operator's result) holds, without
    // another reference.
    GameValue(ScriptValue&& value) { Adopt(value); }
    GameValue(GameValue&& value) { Adopt(value); }
    GameValue& operator=(const GameValue& value)
    {
        ScriptValue::operator=(value);
        return *this;
    }
    GameValue& operator=(const ScriptValue& value)
    {
        ScriptValue::operator=(value);
        return *this;
    }
    ~GameValue() { ReleaseValue(this); }

private:
    void Adopt(ScriptValue& value)
    {
        bits = value.bits;
        flags = value.flags;
        kind = value.kind;
        SetValueUnset(&value);
    }
};

// A number value.
GameValue Game_Real(double number);
// A string value.
GameValue Game_String(const char* text);

// Slot n of the global object / of the instance.
ScriptValue& Game_Global(int32_t slot);
ScriptValue& Game_Own(CInstance* self, int32_t slot);

// A built-in variable of self (name: a GameName position) with an array
// index (GAME_NO_INDEX for none): read into a value / written.
GameValue Game_GetBuiltinVar(CInstance* self, int32_t name, int32_t arrayIndex = GAME_NO_INDEX);
void Game_SetBuiltinVar(CInstance* self, int32_t name, const ScriptValue& value, int32_t arrayIndex = GAME_NO_INDEX);
// The same variable of the first instance of a target (instance id or
// object index), reporting a failure.
GameValue Game_GetBuiltinVarOf(int32_t target, int32_t name, int32_t arrayIndex = GAME_NO_INDEX);

// Member slot of another instance (its first active instance; every active
// instance for the write).
GameValue Game_GetSlotOn(const ScriptValue& target, int32_t slot);
void Game_SetSlotOn(const ScriptValue& target, int32_t slot, const ScriptValue& value);

// Calls a built-in (a GameBuiltin position) through its resolved registry
// index and returns its result.
GameValue Game_Call(CInstance* self, CInstance* other, int32_t builtin, std::initializer_list<GameValue> args);

// ds_list_size and ds_list_find_value, and string, as the game's code calls
// them.
GameValue Game_ListSize(CInstance* self, CInstance* other, const ScriptValue& list);
GameValue Game_ListAt(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& position);
GameValue Game_Text(CInstance* self, CInstance* other, const ScriptValue& value);
// Whether the list holds the value (ds_list_find_index above -1).
bool Game_ListHas(CInstance* self, CInstance* other, const ScriptValue& list, const ScriptValue& value);
// The last frame of self's sprite (image_number - 1).
GameValue Game_LastFrame(CInstance* self);
// The game manager's party: the list of the player's ships.
GameValue Game_Party();

// The comparisons of the game's code, all through CompareValues with 1e-10.
bool Game_Equal(const ScriptValue& a, const ScriptValue& b);
bool Game_Less(const ScriptValue& a, const ScriptValue& b);
bool Game_LessEqual(const ScriptValue& a, const ScriptValue& b);
bool Game_Greater(const ScriptValue& a, const ScriptValue& b);
bool Game_GreaterEqual(const ScriptValue& a, const ScriptValue& b);

// The truth of a value: a number above 0.5.
bool Game_True(const ScriptValue& value);

// A script's argument n, or undefined when the caller passed fewer: the
// game's own callers always pass it, but a script never reads past what it
// was given.
GameValue Game_Arg(int argCount, ScriptValue** args, int n);

// A number as the integer the runtime takes (a frame, an index, an instance
// id): saturated at the 32-bit limits, NaN 0, so arithmetic never turns into
// an undefined conversion. A value that is not a number converts as the
// runtime converts it (reporting what cannot).
int32_t Game_ToInt32(double number);
int32_t Game_Int(const ScriptValue& value);
// A value as the number the runtime reads it as (reporting what cannot be
// read as one).
double Game_Number(const ScriptValue& value);

// Another script of the game, run with the caller's self and other; its
// return value.
using GameScript = void (*)(CInstance* self, CInstance* other, ScriptValue* result, int argCount, ScriptValue** args);
GameValue Game_RunScript(GameScript script, CInstance* self, CInstance* other, std::initializer_list<GameValue> args);

// A with-block: the body runs once for every instance of the target (an
// instance id, an object index with its descendants, -1 self, -2 other, -3
// all) with that instance as self and the caller's self as other; nothing
// runs when there is none.
template <typename Body>
void Game_With(CInstance* self, CInstance* other, int32_t target, Body body)
{
    CInstance* withSelf = self;
    CInstance* withOther = other;
    WithIterator iterator;
    if (WithIterator_Begin(&iterator, &withSelf, &withOther, target) > 0) {
        do {
            body(withSelf, withOther);
        } while (WithIterator_Next(&iterator, &withSelf));
    }
    WithIterator_End(&iterator, &withSelf, &withOther);
}
