// A running room of 400 by 400 for the tests of built-ins that move, test or
// collect instances: objects o_wall (solid), o_rock and o_ship, square
// sprites with their origin at their centre, instances placed in the room's
// active list, and calls of registered built-ins with number arguments and
// the instance as self.
#pragma once

#include <string>
#include <vector>

#include "data/Objects.h"
#include "data/Path.h"
#include "data/RoomTable.h"
#include "data/Sprite.h"
#include "data/SpriteTable.h"
#include "instance/CollisionTree.h"
#include "instance/CurrentRoom.h"
#include "instance/EventLogFixture.h"
#include "vm/InstanceIdMap.h"
#include "vm/Results.h"

class RoomInstancesFixture : public EventLogFixture {
protected:
    void SetUp() override
    {
        EventLogFixture::SetUp();
        OpenRunningRoom();
        m_room->width = 400;
        m_room->height = 400;
        LoadGame("object o_wall solid=1\nend\nobject o_rock\nend\nobject o_ship\nend\n");
        m_square = MakeSprite(20, false);
    }

    void FreeRunning() override
    {
        FreeRunningRoom();
        CollisionTree_Delete();
        Path_FreeAll();
    }

    // A square sprite of side size with its origin at its centre: an
    // instance's box reaches size / 2 left of and above its position and
    // size / 2 - 1 right of and below it.
    static int32_t MakeSprite(int32_t size, bool rotatedBox)
    {
        const int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Get(index);
        sprite->width = sprite->height = size;
        sprite->bboxRight = sprite->bboxBottom = size - 1;
        sprite->xOrigin = sprite->yOrigin = size / 2;
        sprite->frameCount = 1;
        sprite->precise = false;
        sprite->rotatedBox = rotatedBox;
        return index;
    }

    // An instance of the object at (x, y) with the sprite (the square of
    // 20 unless another is given; -1 for none).
    CInstance* Place(const char* object, float x, float y, int32_t sprite = -2)
    {
        CInstance* instance = Instance_Create(x, y, ++m_lastId, Object_FindByName(object), true);
        instance->SetSpriteIndex(sprite == -2 ? m_square : sprite);
        RoomActiveInstances.InsertByDepth(instance);
        InstanceIdMap.Insert(instance->m_id, instance);
        return instance;
    }

    // The built-in's result, preset to -99 so that "no result" shows.
    static ScriptValue Call(CInstance* self, const char* name, const std::vector<double>& numbers)
    {
        std::vector<ScriptValue> args(numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i)
            Result_SetReal(&args[i], numbers[i]);
        int32_t id = -1;
        EXPECT_TRUE(BuiltinFunction_FindByName(name, &id)) << name;
        ScriptValue result;
        Result_SetReal(&result, -99);
        if (id >= 0)
            BuiltinFunctions[id].routine(&result, self, self, static_cast<int>(args.size()), args.data());
        return result;
    }
    static double Number(CInstance* self, const char* name, const std::vector<double>& numbers)
    {
        return Call(self, name, numbers).real;
    }

    int32_t m_square = -1;
    int32_t m_lastId = 100000;
};
