// Test helper: a caller's buffer of a given size followed by canary bytes, so
// that a "does not fit" case also shows that nothing was written past the size.
#pragma once
#include <stddef.h>
#include <vector>

namespace testsupport {

class CCanaryBuffer {
public:
    explicit CCanaryBuffer(size_t cch, char fill = 'x') : m_cch(cch), m_bytes(cch + kCanaries, fill)
    {
        for (size_t i = cch; i < m_bytes.size(); ++i)
            m_bytes[i] = kCanary;
    }
    char* Data() { return m_bytes.data(); }
    const char* Data() const { return m_bytes.data(); }
    int Size() const { return static_cast<int>(m_cch); }
    bool CanariesIntact() const
    {
        for (size_t i = m_cch; i < m_bytes.size(); ++i) {
            if (m_bytes[i] != kCanary)
                return false;
        }
        return true;
    }

private:
    static const size_t kCanaries = 16;
    static const char kCanary = static_cast<char>(0xA5);
    size_t m_cch;
    std::vector<char> m_bytes;
};

} // namespace testsupport
