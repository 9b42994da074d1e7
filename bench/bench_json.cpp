// json_encode and json_decode of a nested map of 10^5 entries (10^4 maps of
// ten entries each, under one map) through the data structures, against
// json-c alone on the same data (building its objects from plain records
// and printing them; parsing the text and freeing the objects). The
// binding's overhead is the ratio of the two. (Chains of maps nested with
// ds_map_add_map are in bench_ds.cpp.)
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ds/DsContainers.h"
#include "ds/DsHelpers.h"
#include "ds/DsTables.h"
#include "ds/Json.h"
#include "vm/MemoryManager.h"

namespace {

constexpr int kOuter = 10000;
constexpr int kInner = 10;

struct Record {
    std::string key;
    std::vector<std::pair<std::string, double>> values;
};

const std::vector<Record>& Records()
{
    static std::vector<Record> records = [] {
        std::vector<Record> made;
        for (int i = 0; i < kOuter; ++i) {
            Record record{"item" + std::to_string(i), {}};
            for (int j = 0; j < kInner; ++j)
                record.values.emplace_back("field" + std::to_string(j), i * 0.5 + j);
            made.push_back(record);
        }
        return made;
    }();
    return records;
}

int32_t NestedMap()
{
    static int32_t id = [] {
        const int32_t outer = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        for (const Record& record : Records()) {
            const int32_t inner = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
            for (const auto& [key, value] : record.values)
                Ds_MapAddReal(inner, key.c_str(), value);
            ScriptValue key;
            MakeStringValue(&key, record.key.c_str());
            ScriptValue value;
            value.real = inner;
            value.flags = 0;
            value.kind = KIND_NUMBER | DS_MARK_MAP;
            DsMap_GetById(outer)->Add(&key, &value);
            ReleaseValue(&key);
        }
        return outer;
    }();
    return id;
}

json_object* Plain()
{
    json_object* outer = json_object_new_object();
    for (const Record& record : Records()) {
        json_object* inner = json_object_new_object();
        for (const auto& [key, value] : record.values) {
            char text[64];
            snprintf(text, sizeof text, "%lf", value);
            json_object_object_add(inner, key.c_str(), json_object_new_double_s(value, text));
        }
        json_object_object_add(outer, record.key.c_str(), inner);
    }
    return outer;
}

void BM_EncodeBinding(benchmark::State& state)
{
    const int32_t map = NestedMap();
    for (auto _ : state) {
        char* text = Json_EncodeMap(map);
        benchmark::DoNotOptimize(text);
        MemFree(text);
    }
}

void BM_EncodeJsonC(benchmark::State& state)
{
    for (auto _ : state) {
        json_object* object = Plain();
        benchmark::DoNotOptimize(json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED));
        json_object_put(object);
    }
}

const std::string& Text()
{
    static std::string text = [] {
        char* encoded = Json_EncodeMap(NestedMap());
        std::string copy = encoded;
        MemFree(encoded);
        return copy;
    }();
    return text;
}

void BM_DecodeBinding(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        const int32_t map = Json_DecodeToMap(text.c_str(), -1);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        DsMap_Destroy(map);
        state.ResumeTiming();
    }
}

// json-c's own: parse, then read every value into plain records (what the
// binding does into maps), then free.
void BM_DecodeJsonC(benchmark::State& state)
{
    const std::string& text = Text();
    for (auto _ : state) {
        json_object* parsed = json_tokener_parse(text.c_str());
        std::vector<Record> records;
        records.reserve(kOuter);
        json_object_object_foreach(parsed, name, inner)
        {
            Record record{name, {}};
            json_object_object_foreach(inner, field, value)
                record.values.emplace_back(field, json_object_get_double(value));
            records.push_back(std::move(record));
        }
        benchmark::DoNotOptimize(records.data());
        json_object_put(parsed);
    }
}

// The data structures' own share of a decode: the same maps made and
// filled from plain records, without JSON.
void BM_BuildMapsOnly(benchmark::State& state)
{
    for (auto _ : state) {
        const int32_t outer = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
        for (const Record& record : Records()) {
            const int32_t inner = DsMap_Create(DS_MAP_DEFAULT_BUCKETS);
            for (const auto& [key, value] : record.values)
                Ds_MapAddReal(inner, key.c_str(), value);
            ScriptValue key;
            MakeStringValue(&key, record.key.c_str());
            ScriptValue value;
            value.real = inner;
            value.flags = 0;
            value.kind = KIND_NUMBER | DS_MARK_MAP;
            DsMap_GetById(outer)->Add(&key, &value);
            ReleaseValue(&key);
        }
        state.PauseTiming();
        for (int32_t id = 0; id < DsMaps.count; ++id)
            if (id != NestedMap() && DsMaps.slots[id] != nullptr && DsMap_GetById(id)->m_owner == nullptr)
                DsMap_Destroy(id);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_EncodeBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJsonC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJsonC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMapsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The memory manager's pools, as the program runs with them: without
    // them every small block of a decode goes to the C library's heap.
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
