#pragma once

#include "Libraries/TextRecognition/OcrKit.h"

// Holds one reference to an engine object: every pointer it takes gets a reference, every
// pointer it lets go is released.
template <typename T> class CSafePtr {
public:
    CSafePtr() = default;
    CSafePtr(T* pointer) : m_Ptr(pointer) { // NOLINT: raw pointers convert, as the kit hands them
        if (m_Ptr)
            m_Ptr->AddRef();
    }
    CSafePtr(const CSafePtr& other) : CSafePtr(other.m_Ptr) {}
    ~CSafePtr() { release(); }

    CSafePtr& operator=(const CSafePtr& other) { return *this = other.m_Ptr; }
    CSafePtr& operator=(T* pointer) {
        if (pointer == m_Ptr)
            return *this;
        // The new reference is taken first, so an old object that owns the new one cannot
        // take it down with it.
        if (pointer)
            pointer->AddRef();
        T* old = m_Ptr;
        m_Ptr = pointer;
        if (old)
            old->Release();
        return *this;
    }

    void release() {
        if (T* old = m_Ptr) {
            m_Ptr = nullptr;
            old->Release();
        }
    }
    // Takes a reference to the pointer and holds it; meant for an empty pointer.
    void attach(T* pointer) { *this = pointer; }

    // The slot for an engine out-parameter: the engine stores a pointer that already
    // carries the caller's reference.
    T** GetBuffer() {
        release();
        return &m_Ptr;
    }
    T** operator&() { return GetBuffer(); }

    T* operator->() const { return m_Ptr; }
    operator T*() const { return m_Ptr; }
    T* get() const { return m_Ptr; }
    bool IsNull() const { return m_Ptr == nullptr; }

private:
    T* m_Ptr = nullptr;
};
