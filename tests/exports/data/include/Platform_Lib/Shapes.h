// Shapes of class definitions the public-class lister tells apart (a test
// input, never compiled).
#pragma once
#define NOT_A_CLASS                                                                                \
    class Macro                                                                                    \
    {
class Forward;
struct Plain {
    int a; // class InComment {
};
class Outer : public Plain, private Forward
{
public:
    class Inner
    {
        struct Deeper {
        };
    };
    void Method()
    {
        struct Local {
            int b;
        };
    }
    const char* text = "class InString {";
};
template <class T> class Template
{
    struct InTemplate {
    };
};
enum class Colour { Red };
namespace ns
{
struct InNamespace final : Plain {
};
} // namespace ns
extern "C" {
struct InLinkage {
    int c;
};
}
