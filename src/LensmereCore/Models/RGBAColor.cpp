// placeholder until the value types land
