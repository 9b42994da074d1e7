// A game whose header turns collection on starts with the script object
// runtime's standard objects on its global object, the built-ins object as
// the scope behind it and the resource object naming every asset; a second
// game in the same process gets them anew.
#include <gtest/gtest.h>

#include <string>

#include "e2e/GameRun.h"
#include "js/JSObject.h"
#include "js/JSPrototypes.h"
#include "vm/JSRuntime.h"
#include "vm/ObjectBase.h"
#include "vm/Variables.h"

// The file's own names, apart from those of the other tests compiled with it.
namespace standard_objects_start_test {

namespace {

// Collection is info flag bit 15. The object and the room share a name:
// rooms come later, so the room's index stays under it.
const char* const kGame = R"(
game name="Standard" width=320 height=200 v2=1 info=32768
code
.entry o_std_create
    push.s "created"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.v scope.JSON
    call.i @@typeof@@ 1
    call.i show_debug_message 1
    popz.v
    push.v scope.Array
    call.i @@typeof@@ 1
    call.i show_debug_message 1
    popz.v
    push.v scope.global
    call.i @@GlobalScope@@ 0
    set.v.v strict_eq
    conv.b.v
    call.i show_debug_message 1
    popz.v
    exit.i
end
object o_std
    event create code=o_std_create
end
object twin
end
room rm_first width=320 height=200 speed=30
    instance o_std x=0 y=0
end
room twin width=320 height=200 speed=30
end
)";

const char* const kPlainGame = R"(
game name="Plain" width=320 height=200 v2=1
object o_plain
end
room rm_plain width=320 height=200 speed=30
    instance o_plain x=0 y=0
end
)";

ScriptValue Member(NBObjectBase* object, const char* name)
{
    ScriptValue value;
    JS_GetProperty(object, &value, name);
    return value;
}

void CheckStandardObjects()
{
    NBObjectBase* global = GlobalObject;
    ASSERT_NE(global, nullptr);
    for (const char* name : {"Function", "Object", "Array", "String", "Number", "RegExp", "Date", "Boolean", "Error",
                             "EvalError", "RangeError", "ReferenceError", "SyntaxError", "TypeError", "URIError"}) {
        ScriptValue constructor = Member(global, name);
        EXPECT_TRUE(JS_IsCallable(&constructor)) << name;
    }
    for (const char* name : {"undefined", "NaN", "Infinity", "isNaN", "parseInt", "Math", "JSON"})
        EXPECT_NE(Member(global, name).Kind(), KIND_UNSET) << name;

    ScriptValue self = Member(global, "global");
    ASSERT_EQ(self.Kind(), KIND_OBJECT);
    EXPECT_EQ(self.obj, global);
    EXPECT_EQ(Member(self.obj, "global").obj, global);

    // Object.prototype ends every chain the start-up made.
    NBObjectBase* objectPrototype = JS_Prototypes.object;
    ASSERT_NE(objectPrototype, nullptr);
    EXPECT_EQ(objectPrototype->m_prototype, nullptr);
    EXPECT_EQ(JS_Prototypes.function->m_prototype, objectPrototype);
    EXPECT_EQ(global->m_prototype, objectPrototype);

    ScriptValue builtins = Member(global, "vt");
    ASSERT_EQ(builtins.Kind(), KIND_OBJECT);
    EXPECT_EQ(builtins.obj->m_prototype, objectPrototype);
    EXPECT_EQ(GlobalScopeChain, global);
    EXPECT_EQ(global->m_scope, builtins.obj);
    EXPECT_EQ(builtins.obj->m_scope, nullptr);
    ScriptValue show = Member(builtins.obj, "show_debug_message");
    EXPECT_TRUE(JS_IsCallable(&show));
    EXPECT_EQ(show.flags & PROP_ATTRIBUTES, PROP_ENUMERABLE);
    // Read-only: a put changes nothing.
    ScriptValue zero;
    zero.real = 0;
    zero.kind = KIND_NUMBER;
    JS_Put(builtins.obj, &zero, "show_debug_message", false);
    EXPECT_TRUE(JS_IsCallable(&show));

    ScriptValue resource = Member(global, "resource");
    ASSERT_EQ(resource.Kind(), KIND_OBJECT);
    EXPECT_EQ(Member(resource.obj, "o_std").real, 0);
    EXPECT_EQ(Member(resource.obj, "rm_first").real, 0);
    EXPECT_EQ(Member(resource.obj, "twin").real, 1);  // the room's index, not the object's
    EXPECT_EQ(Member(resource.obj, "no_such_asset").Kind(), KIND_UNSET);
}

TEST(StandardObjectsStartTest, AGameWithCollectionStartsWithTheStandardObjects)
{
    for (int run = 0; run < 2; ++run) {
        GameRun game;
        game.WriteGame(kGame);
        game.Start();
        EXPECT_EQ(game.Frames(1), 1);
        CheckStandardObjects();
        // The scripts see them: JSON is an object, Array a function and
        // global the global scope.
        std::string missing;
        EXPECT_TRUE(InOrder(game.Output(), {"created\n", "object\n", "function\n", "1\n"}, &missing)) << missing << "\n"
                                                                                                      << game.Output();
        EXPECT_EQ(game.Finish(), 0);
    }
    // A game without collection after them: the runtime forgot the objects
    // the collector's shutdown freed, so its end marks no freed object.
    GameRun game;
    game.WriteGame(kPlainGame);
    game.Start();
    EXPECT_EQ(game.Frames(1), 1);
    EXPECT_EQ(JS_Prototypes.object, nullptr);
    EXPECT_EQ(game.Finish(), 0);
}

}  // namespace

}  // namespace standard_objects_start_test
