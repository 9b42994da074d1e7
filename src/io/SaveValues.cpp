// Saved-game values (see SaveValues.h).
#include "io/SaveValues.h"

#include "vm/IBuffer.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

namespace {

// Stores numbers and texts in a buffer and reads them back, which has to happen in the same order
// and with the same codes, since nothing here marks which field a value belongs to. Number writes
// go through WriteNumber, which wraps a double in a ScriptValue. Number reads go through
// ReadNumber, which shares the reader's ok flag with Text and Count, so one failure turns the
// later reads into 0 or null.
void WriteNumber(IBuffer* buffer, int code, double number)
{
    ScriptValue value;
    value.real = number;
    value.kind = KIND_NUMBER;
    buffer->Write(code, &value);
}

// Reads one value of the code into a number through the getter; 0 once the
// reader has failed.
template <typename Number, typename Getter>
Number ReadNumber(SaveReader* reader, int code, Getter get)
{
    if (!reader->ok)
        return Number();
    ScriptValue value;
    reader->ok = reader->buffer->Read(code, &value) == 0;
    const Number number = reader->ok ? static_cast<Number>(get(&value, 0)) : Number();
    // Runs after the number is taken, and on a failed read too.
    ReleaseValue(&value);
    return number;
}

}  // namespace

void SaveWriter::S32(int32_t number)
{
    WriteNumber(buffer, BUFFER_S32, number);
}

void SaveWriter::U32(uint32_t number)
{
    WriteNumber(buffer, BUFFER_U32, number);
}

void SaveWriter::F32(float number)
{
    WriteNumber(buffer, BUFFER_F32, number);
}

void SaveWriter::F64(double number)
{
    WriteNumber(buffer, BUFFER_F64, number);
}

void SaveWriter::Text(const char* text)
{
    buffer->WriteString(text != nullptr ? text : "");
}

int32_t SaveReader::S32()
{
    return ReadNumber<int32_t>(this, BUFFER_S32, GetArgInt32);
}

uint32_t SaveReader::U32()
{
    return ReadNumber<uint32_t>(this, BUFFER_U32, GetArgUInt32);
}

float SaveReader::F32()
{
    return ReadNumber<float>(this, BUFFER_F32, GetArgFloat);
}

double SaveReader::F64()
{
    return ReadNumber<double>(this, BUFFER_F64, GetArgReal);
}

bool SaveReader::Bool()
{
    return ReadNumber<bool>(this, BUFFER_S32, GetArgBool);
}

char* SaveReader::Text()
{
    if (!ok)
        return nullptr;
    char* text = buffer->ReadString();
    ok = text != nullptr;
    return text;
}

int32_t SaveReader::Count(int64_t bytesEach)
{
    const int32_t count = S32();
    // With 40 bytes left and bytesEach 16, a count of 3 fails. Dividing avoids an overflowing
    // product, and bytesEach must not be 0.
    if (!ok || count < 0 || count > buffer->BytesLeft() / bytesEach) {
        ok = false;
        return 0;
    }
    return count;
}
