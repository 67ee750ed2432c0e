# Empty dependencies file for bootshow_tests.
# This may be replaced when dependencies are built.
