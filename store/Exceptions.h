#pragma once

#include <exception>
#include <string>

// The program's own failures. All texts are program text (Windows-1252).
class BaseException : public std::exception {
public:
    BaseException();
    BaseException(std::string message, std::string file = std::string(), int line = 0);
    ~BaseException() override;

    virtual const std::string& message() const { return m_message; }
    // Shows the error-report box (caption "Fehler", error icon, OK).
    virtual void report() const;

    const std::string& file() const { return m_file; }
    int line() const { return m_line; }
    // The text report() shows.
    std::string reportText() const;

private:
    std::string m_message;
    std::string m_file;
    int m_line = 0;
};

class DatabaseException : public BaseException {
public:
    DatabaseException();
    explicit DatabaseException(std::string message);
};

class DataNotFoundException : public DatabaseException {
public:
    DataNotFoundException();
};

class COMException : public BaseException {
public:
    COMException(std::string file, int line);
};

class InvalidUrlException : public BaseException {
public:
    explicit InvalidUrlException(std::string url);
    const std::string& url() const { return m_url; }

private:
    std::string m_url;
};
