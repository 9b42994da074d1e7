// Setter conversions and getter results (see VariableConversions.h).
#include "instance/VariableConversions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "vm/Results.h"
#include "vm/ScriptValue.h"
#include "vm/ValueConvert.h"

double Var_Number(const ScriptValue* value)
{
    return value->Kind() == KIND_NUMBER ? value->real : ValueToReal(value);
}

int32_t Var_Round(double number)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(number);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return 0;
    return static_cast<int32_t>(rounded);
}

int32_t Var_RoundSingle(double number)
{
    return Var_Round(static_cast<double>(static_cast<float>(number)));
}

int32_t Var_Truncate(double number)
{
    return Trunc32(number);
}

float Var_Single(double number)
{
    return static_cast<float>(number);
}

bool Var_TruthNonZero(double number)
{
    return Var_RoundSingle(number) != 0;
}

bool Var_TruthAtLeastOne(double number)
{
    return Var_Round(number) > 0;
}

bool Var_TruthAboveHalf(double number)
{
    return number > 0.5;
}

void Var_ReturnNumber(ScriptValue* out, double number)
{
    Result_SetReal(out, number);
}

void Var_ReturnText(ScriptValue* out, const char* text)
{
    SetStringValue(out, text != nullptr ? text : "");
}

void Var_ReturnUndefined(ScriptValue* out)
{
    Result_SetUndefined(out);
}

void Var_ReturnDirectory(ScriptValue* out, const char* text)
{
    std::string directory = text != nullptr ? text : "";
    // Paths on this system separate with '/', so that is the separator
    // added; a text that ends with either separator is kept as it is.
    if (directory.empty() || (directory.back() != '/' && directory.back() != '\\'))
        directory += '/';
    SetStringValue(out, directory.c_str());
}

int32_t Var_Element(int32_t arrayIndex, int32_t count)
{
    return arrayIndex >= 0 && arrayIndex < count ? arrayIndex : 0;
}
