// Entry point of the layer link checks: only the link itself is the test.
int main()
{
    return 0;
}
