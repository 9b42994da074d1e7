// The extension packages of the data file as objects: a package holds
// files, a file holds the functions of its native library and its
// constants. Each owns what it holds; texts are copies.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An owning array whose length is set as a whole: elements beyond the new
// length are deleted, new default elements fill up to it; a negative length
// counts as 0.
template <class T>
class CExtensionArray {
public:
    void SetLength(int32_t length)
    {
        const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
        m_items.resize(wanted);
        for (std::unique_ptr<T>& item : m_items) {
            if (item == nullptr)
                item = std::make_unique<T>();
        }
    }
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    T& operator[](int32_t index) { return *m_items[static_cast<size_t>(index)]; }
    const T& operator[](int32_t index) const { return *m_items[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

constexpr int32_t EXTENSION_ARGUMENT_SLOTS = 16;
// The kind codes of arguments and results: 1 a string, anything else a
// number (2 in a new function).
constexpr int32_t EXTENSION_KIND_STRING = 1;
constexpr int32_t EXTENSION_KIND_NUMBER = 2;
// The function kind that declares the caller-cleans convention.
constexpr int32_t EXTENSION_KIND_CDECL = 12;

class CExtensionPackage;

class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    std::string m_name;
    std::string m_value;
};

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;
    // Positions above 15 are not kept: setting one is ignored and reading one
    // gives a number.
    void SetArgumentKind(int32_t position, int32_t kind);
    int32_t ArgumentKind(int32_t position) const;

    std::string m_name;
    std::string m_externalName;
    int32_t m_kind = 0;
    int32_t m_id = 0;
    int32_t m_argumentCount = -1;
    int32_t m_returnKind = EXTENSION_KIND_NUMBER;
    const CExtensionPackage* m_package = nullptr;

private:
    int32_t m_argumentKinds[EXTENSION_ARGUMENT_SLOTS] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;
    std::string m_fileName;
    int32_t m_kind = 0;
    std::string m_initName;
    std::string m_finalName;
    CExtensionArray<CExtensionFunction> m_functions;
    CExtensionArray<CExtensionConstant> m_constants;
};

class CExtensionPackage {
public:
    // Named "temp" and a random number below 999 until the reader names it.
    CExtensionPackage();
    virtual ~CExtensionPackage() = default;
    std::string m_name;
    std::string m_secondText;
    std::string m_thirdText;
    CExtensionArray<CExtensionFile> m_files;
};
