// Stands in for EXCEL.EXE: only its version resource and its bitness are looked at.
int main() {
    return 0;
}
