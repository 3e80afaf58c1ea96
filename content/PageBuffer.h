#pragma once

#include <cstddef>
#include <string>

#include "store/ContentDatabase.h"

// The response of one content request: a growable byte buffer with a read
// position. Capacity grows in steps of 16384 bytes.
class PageBuffer : public ByteSink {
public:
    static constexpr std::size_t growBytes = 16384;

    PageBuffer() = default;
    ~PageBuffer() override;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    void append(const char* data, std::size_t count) override;
    void append(const std::string& text) { append(text.data(), text.size()); }

    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    std::string str() const { return std::string(m_data ? m_data : "", m_size); }

    std::size_t position() const { return m_position; }
    void seek(std::size_t position) { m_position = position < m_size ? position : m_size; }
    // Copies up to count bytes from the read position and advances it.
    std::size_t read(char* out, std::size_t count);

    // Empties the buffer and frees its memory.
    void clear();

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_position = 0;
};
