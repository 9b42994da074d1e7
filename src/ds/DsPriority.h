// The priority queue: values and their priorities in two parallel blocks,
// searched for the best.
#pragma once

#include <cstdint>

#include "ds/DsValue.h"
#include "vm/ScriptValue.h"

struct GCGeneration;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const ScriptValue* value, const ScriptValue* priority);
    void ChangePriority(const ScriptValue* value, const ScriptValue* priority);
    void DeleteValue(const ScriptValue* value);
    // out becomes real 0, then (when not empty) a copy of the best value,
    // whose pair is removed.
    void DeleteMax(ScriptValue* out);
    void DeleteMin(ScriptValue* out);
    // Among equal priorities the pair added first (lowest index) wins.
    ScriptValue* FindMax();
    ScriptValue* FindMin();
    ScriptValue* FindPriority(const ScriptValue* value);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    void CollectObjects(GCGeneration* record) const;

    char* Write() const;
    bool Read(const char* text, bool legacy);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    ScriptValue* m_values = nullptr;
    ScriptValue* m_priorities = nullptr;

private:
    int32_t FindBest(bool max) const;
    int32_t FindValue(const ScriptValue* value) const;
    void RemoveAt(int32_t index);
};
