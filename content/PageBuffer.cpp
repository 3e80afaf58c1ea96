/*
 * Keeps all bytes in one heap block that append extends at the end while read copies from a
 * separate position, so reading removes nothing and may alternate with appending. Position never
 * exceeds size, and size never exceeds capacity.
 */
#include "content/PageBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

PageBuffer::~PageBuffer()
{
    std::free(m_data);
}

void PageBuffer::append(const char* data, std::size_t count)
{
    if (count == 0)
        return;
    // Room for the rounding below as well, so no size wraps around.
    if (count > std::numeric_limits<std::size_t>::max() - growBytes - m_size)
        throw std::bad_alloc();
    const std::size_t needed = m_size + count;
    if (needed > m_capacity) {
        // Rounds up to a whole step: 20000 needed bytes give 36383 / 16384 = 2 steps, so 32768.
        const std::size_t capacity = (needed + growBytes - 1) / growBytes * growBytes;
        // A failed realloc leaves the old block valid, so m_data must not be overwritten before
        // the check.
        char* grown = static_cast<char*>(std::realloc(m_data, capacity));
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_size, data, count);
    m_size = needed;
}

std::size_t PageBuffer::read(char* out, std::size_t count)
{
    const std::size_t left = m_size - m_position;
    const std::size_t n = count < left ? count : left;
    if (n > 0) {
        std::memcpy(out, m_data + m_position, n);
        m_position += n;
    }
    return n;
}

void PageBuffer::clear()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = m_position = 0;
}
