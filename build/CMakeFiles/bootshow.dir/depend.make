# Empty dependencies file for bootshow.
# This may be replaced when dependencies are built.
