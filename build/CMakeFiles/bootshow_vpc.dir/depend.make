# Empty dependencies file for bootshow_vpc.
# This may be replaced when dependencies are built.
