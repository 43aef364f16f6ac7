// Test support: an environment variable set (or unset) for a scope, its old
// value back afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace support {

class ScopedEnv {
public:
    // value null: the variable is unset for the scope.
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The variable as it is, put back at the end of the scope whatever the
    // code under test sets.
    explicit ScopedEnv(const char* name) : name_(name)
    {
        if (const char* old = getenv(name)) {
            had_ = true;
            old_ = old;
        }
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace support
