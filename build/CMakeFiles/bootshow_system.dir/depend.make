# Empty dependencies file for bootshow_system.
# This may be replaced when dependencies are built.
